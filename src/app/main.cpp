#include "app/zentrav.h"

int main(int argc, char** argv) { return zentrav::MAIN(argc, argv); }
