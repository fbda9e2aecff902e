// Every implemented export on a large picture, in place.
#include "bench_support.h"
#include "korel32.h"

using kr32::bench::register_export;

int main(int argc, char** argv) {
    register_export("KR2GreyScale", [](HDC dc, int32_t n) { KR2GreyScale(dc, 0, 0, dc, n, n, 7); });
    // No export here passes a prepare step, so each call works on what the call before it left in
    // the shared picture, whichever export made it.
    register_export("KR2GreyCol", [](HDC dc, int32_t n) { KR2GreyCol(dc, 0, 0, dc, n, n, 2); });
    register_export("KR2Monochrome", [](HDC dc, int32_t n) { KR2Monochrome(dc, 0, 0, dc, n, n, RGB(100, 200, 50)); });
    return kr32::bench::run_all(argc, argv);
}
