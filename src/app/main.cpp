/*
 * Hands the command line to runSkyward and returns its exit code.
 */
#include "app/headless.h"

int main(int argc, char** argv) { return sky::runSkyward(argc, argv); }
