// What the WebView2 SDK's headers need from mingw-w64 beyond what it ships
// under the same names; the SDK's own headers are used unchanged.
//
// WebView2.h includes "EventToken.h", written as on Windows' case-blind file
// systems; mingw-w64 ships the same header as <eventtoken.h>, and the cross
// build's file system tells the two names apart. Remove when mingw-w64 adds
// the mixed-case name.
//
// Not shimmed: WebView2EnvironmentOptions.h builds its options object on WRL's
// <wrl/implements.h> (RuntimeClass, Make), which mingw-w64 10 lacks and which
// is no small shim; the backend passes its environment options without it.
// WebView2.h itself needs no SAL annotations that <sal.h> lacks.
#pragma once
#include <eventtoken.h>

// The C view of the interfaces (CINTERFACE, used by the test-only fake
// loader) marks each slot with MSVC's control-flow-guard attribute, which
// mingw-w64 neither has nor needs.
#ifndef DECLSPEC_XFGVIRT
#define DECLSPEC_XFGVIRT(base, function)
#endif
