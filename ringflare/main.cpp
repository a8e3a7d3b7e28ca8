/*
 * Hands the command line to designMain with the ringflare tool.
 */
#include "ringflare.hpp"

int main(int argc, char** argv) { return horn::designMain(horn::ringflareTool, argc, argv); }
