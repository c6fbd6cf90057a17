#pragma once

// omp-speedup-report [DIR]: the summary of DIR's result files on standard
// output and their charts in DIR. Returns the exit status: 0 when the summary
// is out (charts too, if gnuplot is there); 2 for a bad command line or a
// missing or broken result file, with one line per file on standard error and
// nothing printed or drawn; 1 when the charts or the summary cannot be written.
int runReport(int argc, char** argv);
