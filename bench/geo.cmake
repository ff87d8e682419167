zentrav_bench(geo_bench geo_bench.cpp)
