#pragma once

#include "documentfolder.h"
#include "sectionfile.h"
#include "sectionsearch.h"
#include "testsupport.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A document folder of its own for each test, and its sections.
class DocumentTest : public ::testing::Test {
protected:
  QTemporaryDir root;
  DocumentFolder doc;

  void SetUp() override {
    ASSERT_TRUE(QDir(root.path()).mkpath("doc"));
    doc.folder = root.filePath("doc");
    doc.outlineFileName = QStringLiteral("novel.cne");
  }
  void section(const QString& entry, const QString& text) { ASSERT_TRUE(WriteSectionFile(entry, text, doc).ok()); }
  QString snapshot() const { return snapshotFolder(doc.folder); }
};

// The search and the replacement: the document as they see it, the bytes of
// each file, and a folder for the undo stores.
class DocumentSearch : public DocumentTest {
protected:
  QTemporaryDir undoBase;

  QByteArray bytesOf(const QString& entry) const { return readFileBytes(doc.filePath(entry)); }
  SearchedDocument document(QStringList entries, const QString& edited = {}, const QString& editedText = {}) const {
    return {std::move(entries), doc, edited, editedText};
  }
};
