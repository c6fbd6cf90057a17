/*
 * Hands the command line to runReport, whose result becomes the exit status.
 */
#include "report/run_report.h"

int main(int argc, char** argv) { return runReport(argc, argv); }
