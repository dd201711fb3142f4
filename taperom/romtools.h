// romtools.h - ROM image files: Intel HEX and raw binary.
// Writes and reads byte arrays, choosing the format by extension.
#pragma once

#include "romtypes.h"

// ---- Code -------------------------------------------------------------
// Name buffers belong to the caller and hold FILE_NAME_SIZE characters,
// so that an extension can be appended in place.

void SetFileType(char *lpszName, const char *lpszType);
// Appends lpszType (".bin") when the name has no extension and is no
// device or fifo (which is used as it stands).
BOOL IsFileType(const char *lpszName, const char *lpszType);
// Whether the name's extension is lpszType (".hex"), in any letter case.
BOOL DumpHexOrBinary(char *lpszName, const BYTE *hpMemory, LONG lOffset, LONG lSize);
// Writes Intel HEX (".hex" or no extension, then made ".hex"; a device or
// fifo without one keeps its name) or raw binary.
BOOL DumpHex(const char *lpszFile, const BYTE *hpbMemory, LONG cbOffset, LONG cbMemory);
// Writes 16-byte data records and the end record.
BOOL DumpBinary(const char *lpszFile, const BYTE *hpbMemory, LONG cbMemory);
// Writes the bytes as they are.
LONG LoadHexOrBinary(char *lpszName, HPBYTE hpMemory, LONG lOffset, LONG lSize);
// Reads by extension, or finds name.hex, then name.bin; -1 after a failure.
LONG LoadHex(const char *lpszFile, HPBYTE hpbMemory, LONG cbOffset, LONG cbMemory);
// Reads Intel HEX records up to the end record; bytes loaded, or -1.
LONG LoadBinary(const char *lpszFile, HPBYTE hpbMemory, LONG cbMemory);
// Reads the whole file, which must fit in cbMemory; bytes loaded, or -1.
