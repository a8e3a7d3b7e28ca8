/*
 * Hands the command line to designMain together with stepflareTool.
 */
#include "stepflare.hpp"

int main(int argc, char** argv) { return horn::designMain(horn::stepflareTool, argc, argv); }
