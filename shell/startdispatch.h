#pragma once

#include "startwizard.h"

#include <QDateTime>
#include <QString>

class Prompts;
class frmMain;

// What the start choice reads from outside: where the tutorial and the
// writer's own files lie, and the time. The program takes its own
// (programStartPlaces); tests and the start-up probe point them elsewhere.
struct StartPlaces {
  QString tutorialFolder;       // the tutorial beside the program
  bool tutorialFolderWritable;  // false: installed; the tutorial opens from a per-user copy
  QString dataFolder;           // the per-user data folder: the tutorial's copy and the recovery copies
  QDateTime now;                // names a previous tutorial copy moved aside
};

// The places of the running program: the "tutorial" folder beside it,
// whether the user may write there, the per-user data folder and the time now.
StartPlaces programStartPlaces();

// Carries out the start wizard's choice: shows the main window and runs the
// chosen command in it, New, Open or Tutorial, as a document command, so that
// a recovery copy that the opened document has waiting (in the data folder)
// is offered. Tutorial opens the tutorial beside the program, or installed, a
// per-user copy (tutorialcopy.h), telling first why a copy could not be made
// or where a previous one went. None shows nothing and runs nothing. Returns
// whether the program goes on, that is, false for None only.
bool runStartChoice(StartChoice choice, frmMain& main, Prompts& prompts, const StartPlaces& places);
