#pragma once

#include "startwizard.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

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

// The outline file named on the command line, `carnea [OUTLINE.cne]`:
// arguments are the program's own name and then its arguments, as
// QCoreApplication::arguments() gives them once Qt took its own options. The
// first one that does not start with '-' counts, made absolute against the
// current directory; any after it are left alone. Empty when there is none.
QString commandLineDocument(const QStringList& arguments);

// Starts with the document at path (commandLineDocument), without the wizard:
// shows the main window and opens the document as a document command, with
// the Open command's lock question, reading and messages, so that a recovery
// copy it has waiting in the data folder is offered. Returns whether the
// document is open; when not (missing, unreadable, the lock question answered
// No), the message was shown and the window is left empty and shown.
bool runStartPath(const QString& path, frmMain& main, Prompts& prompts, const StartPlaces& places);
