// Windows-width scalar types, handles and the constants the component's
// Windows-era code uses. A Windows long is 32 bits, so LONG/DWORD are fixed
// 32-bit types here rather than the host's long.
#pragma once

#include <cstddef>
#include <cstdint>

// The widths under the project's own names, which every declaration of the
// installed headers uses: a caller's own BOOL or DWORD (X11's <X11/Xmd.h>
// makes BOOL a byte, a Windows-style header may make DWORD an unsigned long)
// then changes nothing of the interface.
namespace vantrel::win {
using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using UINT = uint32_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPTSTR = char*;
using LPCTSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPDWORD = DWORD*;
using LPBYTE = BYTE*;
}  // namespace vantrel::win

// Opaque kernel-object handle (events, mutexes) and window handle, as
// <windows.h> declares them.
struct HWND__;
struct HINSTANCE__;
namespace vantrel::win {
using HANDLE = void*;
using HWND = HWND__*;
using HINSTANCE = HINSTANCE__*;
}  // namespace vantrel::win

// The Windows names themselves, each only where the caller has none of its
// own already: <windows.h> (its _WINDEF_ or _MINWINDEF_ guard) brings them
// all, <X11/Xmd.h> (XMD_H) its BOOL and BYTE, and a TRUE defined before
// comes with a BOOL of the caller's own.
#if defined(_WINDEF_) || defined(_MINWINDEF_)
#define VANTREL_WINDOWS_NAMES_GIVEN 1
#else
#define VANTREL_WINDOWS_NAMES_GIVEN 0
#endif
#if !VANTREL_WINDOWS_NAMES_GIVEN && !defined(XMD_H) && !defined(TRUE)
using vantrel::win::BOOL;
#endif
#if !VANTREL_WINDOWS_NAMES_GIVEN && !defined(XMD_H)
using vantrel::win::BYTE;
#endif
#if !VANTREL_WINDOWS_NAMES_GIVEN
using vantrel::win::DWORD;
using vantrel::win::HANDLE;
using vantrel::win::HINSTANCE;
using vantrel::win::HWND;
using vantrel::win::INT_PTR;
using vantrel::win::LONG;
using vantrel::win::LPARAM;
using vantrel::win::LPBYTE;
using vantrel::win::LPCSTR;
using vantrel::win::LPCTSTR;
using vantrel::win::LPCVOID;
using vantrel::win::LPDWORD;
using vantrel::win::LPSTR;
using vantrel::win::LPTSTR;
using vantrel::win::LPVOID;
using vantrel::win::LRESULT;
using vantrel::win::UINT;
using vantrel::win::UINT_PTR;
using vantrel::win::ULONG;
using vantrel::win::WORD;
using vantrel::win::WPARAM;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// Message-box buttons, icons and results.
constexpr UINT MB_OK = 0x00000000u;
constexpr UINT MB_OKCANCEL = 0x00000001u;
constexpr UINT MB_YESNO = 0x00000004u;
constexpr UINT MB_ICONHAND = 0x00000010u;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020u;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030u;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = 0x00000040u;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Wait results and the unlimited time-out.
constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_ABANDONED = 0x00000080u;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD INFINITE = 0xFFFFFFFFu;

// System error codes the component relies on.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_READ_FAULT = 30;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_BUSY = 170;
constexpr LONG ERROR_ALREADY_EXISTS = 183;
constexpr LONG ERROR_MORE_DATA = 234;

// Thread-local last error, as GetLastError/SetLastError.
DWORD GetLastError();
void SetLastError(DWORD code);
#endif  // !VANTREL_WINDOWS_NAMES_GIVEN
