/*
 * Opens the effects library at the first lookup and remembers the handle and each address found; a
 * failed lookup is not remembered and is tried again.
 */
#include "korel32_binding.h"

#include <dlfcn.h>

namespace kr32demo {

Korel32Binding::~Korel32Binding() {
    // Addresses that find has handed out must not be called once this has run.
    if (handle_) dlclose(handle_);
}

QStringList Korel32Binding::default_files(const QString& program_folder) {
    return {program_folder + QStringLiteral("/libKorel32.so"),
            program_folder + QStringLiteral("/../" KR32_INSTALL_LIBDIR "/libKorel32.so")};
}

void* Korel32Binding::find(const char* name) {
    if (auto it = found_.find(name); it != found_.end()) return it->second;
    // A library missing now is looked for again at the next call.
    for (const QString& file : files_) {
        if (handle_) break;
        handle_ = dlopen(file.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!handle_) return nullptr;
    void* symbol = dlsym(handle_, name);
    if (symbol) found_[name] = symbol;
    return symbol;
}

}  // namespace kr32demo
