// sparse-interp: the front end of tool.cpp on one machine.
#include "tool.h"

int main(int argc, char **argv) { return sparse_interp::tool_main(argc, argv, sparse_interp::ToolHooks()); }
