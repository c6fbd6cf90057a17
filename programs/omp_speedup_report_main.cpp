#include "harness/process_end.h"
#include "report/run_report.h"

int main(int argc, char** argv) { endProcess(runReport(argc, argv)); }
