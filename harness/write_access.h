#pragma once

// Whether this process may write to an existing file, or create entries in an
// existing directory, asked without changing either: 0 when it may, else the
// errno value an attempt would meet (EACCES, EROFS, ...). 0 also where the
// platform cannot tell without trying.
int writeAccessError(const char* path);
