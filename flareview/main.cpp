/*
 * Runs flareview's flow through runMain, whose result becomes the exit status.
 */
#include "flareview.hpp"

int main(int argc, char** argv) { return horn::runMain(horn::kFlareview, argc, argv, horn::flareviewFlow); }
