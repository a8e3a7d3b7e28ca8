/*
 * Hands the coneflare tool and the command line to designMain, whose result is the exit status.
 */
#include "coneflare.hpp"

int main(int argc, char** argv) { return horn::designMain(horn::coneflareTool, argc, argv); }
