// The effects library, bound by file name at run time: each export is
// looked up by its name at its first call.
#pragma once

#include <QStringList>
#include <map>
#include <string>

namespace kr32demo {

class Korel32Binding {
public:
    // The library files to try, in order.
    explicit Korel32Binding(QStringList files) : files_(std::move(files)) {}
    ~Korel32Binding();
    Korel32Binding(const Korel32Binding&) = delete;
    Korel32Binding& operator=(const Korel32Binding&) = delete;

    // libKorel32.so beside the program, else in its lib folder.
    static QStringList default_files(const QString& program_folder);

    // The export, or null when the library or the name cannot be found.
    template <class F>
    F* function(const char* name) {
        return reinterpret_cast<F*>(find(name));
    }
    void* find(const char* name);

private:
    QStringList files_;
    void* handle_ = nullptr;
    std::map<std::string, void*> found_;
};

}  // namespace kr32demo
