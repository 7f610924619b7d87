// JSON for the product-information services and for scripts: the values
// (Valor.h), the reader (LeeJson.h), the text buffer it gathers strings in
// (cStringBuilder.h) and the script interpreter (cJSONScript.h).
#pragma once

#include "productweb/json/LeeJson.h"
#include "productweb/json/Valor.h"
#include "productweb/json/cJSONScript.h"
#include "productweb/json/cStringBuilder.h"
