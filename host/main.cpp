/*
 * Entry point: runs the whole host and returns its exit code.
 */
#include "host_main.h"

int main(int argc, char *argv[]) { return runHost(argc, argv); }
