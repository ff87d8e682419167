zentrav_bench(table_bench table_bench.cpp)
