// The Linux entry.
#include "app/entry.h"

int main(int argc, char** argv) { return rozu::host::run_entry(argc, argv); }
