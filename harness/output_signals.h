#pragma once

// Makes an output that cannot take more (a pipe whose reader has gone, a file
// at the size limit of `ulimit -f`) fail the write that meets it, instead of
// ending the process with a signal: the program then says which output failed
// and keeps its files ending on whole rows. Call before the first output.
void reportOutputFailuresAsErrors();
