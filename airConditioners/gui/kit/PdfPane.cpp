/*
 * Keeps one loader for the PDF library, shared by every entry point lookup.
 */
#include "PdfPane.h"

#include "LoadableLibrary.h"

#ifndef AIR_PDF_MODULE
#define AIR_PDF_MODULE ""
#endif

void* PdfPane::resolve(const char* symbol)
{
    static LoadableLibrary library(kLibraryName, AIR_PDF_MODULE, "PDF documents are not shown");
    return library.resolve(symbol);
}
