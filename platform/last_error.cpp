/*
 * Keeps a last error code for each thread, read and set Windows-style.
 */
#include "platform/wintypes.h"

namespace {
// Each thread starts at zero until it sets its own.
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }
