/*
 * Passes the command line, with flaresim's tool entry and flow, to horn::runMain.
 */
#include "flaresim.hpp"

int main(int argc, char** argv) { return horn::runMain(horn::kFlaresim, argc, argv, horn::flaresimFlow); }
