// Every implemented export on a large picture, in place.
#include "bench_support.h"

int main(int argc, char** argv) {
    kr32::bench::register_colour_exports();
    kr32::bench::register_spatial_exports();
    kr32::bench::register_geometry_exports();
    kr32::bench::register_window_benchmarks();
    kr32::bench::register_hostile_calls();
    kr32::bench::register_trig_benchmarks();
    return kr32::bench::run_all(argc, argv);
}
