/* libznmincap.so: the incapacity module's entry points, for the host that loads it.
 *
 * Every function uses the platform's C calling convention and catches every error: no
 * exception leaves the library. An error is reported through the application object's default
 * exception handler (an error box through the installed UiHost) and the function returns
 * without effect (the load returns 0).
 *
 * Texts. The W forms take zero-terminated UTF-16 texts (a null pointer reads as empty). The
 * other forms take BSTRs: a pointer to UTF-16 code units preceded by a 32-bit unsigned length
 * in bytes (the 4 bytes before the pointer) and followed by a zero code unit; a null BSTR reads
 * as empty. A host builds the BSTRs it passes in that layout itself. BSTRs the library returns
 * are allocated by it and released with ZOpFreeBStr.
 *
 * Order of use: ZOpLoadDll or ZOpLoadDllW once, any number of resizes, ZOpUnLoadDll once (a
 * second unload does nothing). The getServer functions return constants and may be called at
 * any time.
 *
 * Window handle: the load returns the main form's handle, an opaque non-zero number; the host
 * turns it into the form with zn::FindFormByHandle (platform/host/form_handle.h in
 * libznhost.so). 0 means the load failed.
 */
#ifndef ZNMINCAP_H
#define ZNMINCAP_H

#include <stdint.h>

#ifdef __cplusplus
typedef char16_t ZnWChar;
extern "C" {
#else
#include <uchar.h>
typedef char16_t ZnWChar;
#endif

typedef ZnWChar* ZnBStr;

/* Writes the session (arguments 2 to 9: protocol, connection alias, server, user, password,
 * company, extra parameter line, "version;date"), splits the extra parameter line, creates the
 * module's forms and data modules and returns the main form's handle. `unused` is not read. */
uint64_t ZOpLoadDll(int32_t unused, ZnBStr protocol, ZnBStr alias, ZnBStr server, ZnBStr user,
                    ZnBStr password, ZnBStr company, ZnBStr extra, ZnBStr versionDate);
uint64_t ZOpLoadDllW(int32_t unused, const ZnWChar* protocol, const ZnWChar* alias,
                     const ZnWChar* server, const ZnWChar* user, const ZnWChar* password,
                     const ZnWChar* company, const ZnWChar* extra, const ZnWChar* versionDate);
/* Frees what the load created, in its fixed order. */
void ZOpUnLoadDll(void);

/* *value receives a new BSTR (the caller frees it with ZOpFreeBStr); the BSTR *value held
 * before is freed first, so it must be NULL or a BSTR this library returned. */
void getServerGuidNet(ZnBStr* value);
void getServerNameNet(ZnBStr* value);
void getServerPublicT(ZnBStr* value);
/* *value receives a pointer to the library's own zero-terminated copy: the same pointer on
 * every call, valid while the library is loaded, never to be freed. */
void getServerGuidNetW(const ZnWChar** value);
void getServerNameNetW(const ZnWChar** value);
void getServerPublicTW(const ZnWChar** value);

/* Resize the main form: height n; width a and height b. */
void CambiarAltura(int32_t n);
void CambiarTamano(int32_t a, int32_t b);
/* The same with decimal texts; a text that is not a decimal integer is reported and nothing is
 * resized. */
void CambiarTamanoW(const ZnWChar* a, const ZnWChar* b);

/* Frees a BSTR the library returned; NULL is ignored. */
void ZOpFreeBStr(ZnBStr value);

#ifdef __cplusplus
}
#endif

#endif
