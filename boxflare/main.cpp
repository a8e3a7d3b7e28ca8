/*
 * Hands boxflareTool to designMain, whose result becomes the exit status.
 */
#include "boxflare.hpp"

int main(int argc, char** argv) { return horn::designMain(horn::boxflareTool, argc, argv); }
