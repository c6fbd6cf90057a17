/*
 * Ends the process with runReport's result; argv is passed whole.
 */
#include "harness/process_end.h"
#include "programs/report_sequence.h"

int main(int argc, char** argv) { endProcess(runReport(argc, argv)); }
