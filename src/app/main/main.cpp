/*
 * Hands the arguments to nuvra::run and returns its exit code.
 */
#include "app/run.h"

int main(int argc, char** argv) { return nuvra::run(argc, argv); }
