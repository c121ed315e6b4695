#pragma once

// Find and replace across a document, for code that wants all of it: the
// matcher (textmatcher.h), the search of every section (sectionsearch.h), and
// the replacement's plan and its carrying out (replaceplan.h). The undo store
// of a replacement: replaceundo.h.

#include "replaceplan.h"
#include "sectionsearch.h"
#include "textmatcher.h"
