#pragma once

#include "manuscriptlayout.h"

class ManuscriptPainter;
class QPrinter;

// Printing the sheets of a ManuscriptLayout, each as the preview paints it.

// Sets printer to paper of the sheet's proportions, without margins: A4 across
// for the grids printed on it (20 × 20, 40 × 30), else a sheet as large as
// fits on A4 in the grid's own proportions.
void SetUpManuscriptPrinter(QPrinter& printer, const ManuscriptOptions& options);

// Paints the sheets of layout onto printer, one sheet of paper each, in
// order: all of them, or the printer's page range (from 1) when one is set.
// Returns false when there was nothing to print or the printer would not
// start.
bool PrintManuscriptPages(QPrinter& printer, const ManuscriptLayout& layout, ManuscriptPainter& painter);
