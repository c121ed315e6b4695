/*
 * Finds the characters of a text that code page 932 cannot encode, and turns a FileStatus into the
 * Japanese message the user sees. unsavableLengthAt judges one position. findUnsavableCharacters
 * walks the text with it, numbering characters as the user counts them. unsavableIn stores the
 * first kListedCharacters found, and the total, in a status. message picks a sentence by failure
 * kind and names the stored characters through listed.
 */
#include "filestatus.h"

#include "japanesenumber.h"

#include "cp932.h"

#include <QStringList>

namespace {

QString withReason(const QString& sentence, const QString& detail) {
  // An empty detail leaves the sentence unchanged; otherwise the reason follows on a new line in
  // full-width parentheses.
  return detail.isEmpty() ? sentence : sentence + QStringLiteral("\n（%1）").arg(detail);
}

// 「X」(U+XXXX)（N 文字目）、… for the characters listed, then how many more there are.
QString listed(const QList<UnsavableCharacter>& characters, qint64 total) {
  QStringList parts;
  for (const UnsavableCharacter& c : characters)
    parts << QStringLiteral("%1（%2 文字目）").arg(Cp932::describeCharacter(c.character)).arg(c.ordinal);
  QString shown = parts.join(QStringLiteral("、"));
  // total counts every unsavable character, but characters holds only the listed ones, so the rest
  // are given as a number: with 14 in all and 10 listed, the tail says 4 more.
  if (total > characters.size())
    shown += QStringLiteral("、ほか %1 文字").arg(JapaneseNumber(total - characters.size()));
  return shown;
}

}  // namespace

qsizetype unsavableLengthAt(QStringView text, qsizetype i) {
  const char16_t u = text[i].unicode();
  // A well-formed pair always counts as unsavable and covers both its units, so the caller steps
  // past the low half.
  if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) return 2;
  // The second half of a pair was judged with the first.
  if (QChar::isLowSurrogate(u) && i > 0 && QChar::isHighSurrogate(text[i - 1].unicode())) return 0;
  // Damaged bytes and duplicate-code selectors are written back as they are, so they are never
  // reported.
  if (Cp932::isDamagedByteAt(text, i) || Cp932::isDuplicateSelectorAt(text, i)) return 0;
  // Anything else is tried alone through the encoder; a lone surrogate also reaches this point and
  // counts as one unit if it fails.
  return Cp932::encode(text.sliced(i, 1)).ok() ? 0 : 1;
}

QList<UnsavableCharacter> findUnsavableCharacters(QStringView text, qsizetype from, qsizetype limit, qsizetype* total) {
  // Whether text[i] counts as a character of its own for the user.
  auto shown = [text](qsizetype i) {
    const bool secondHalf = i > 0 && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate();
    return !secondHalf && !Cp932::isDuplicateSelectorAt(text, i);
  };
  qsizetype ordinal = 0;
  // The units before from are walked only to count them, so ordinals stay places in the whole
  // text, not in the slice.
  for (qsizetype i = 0; i < from; ++i) ordinal += shown(i);
  QList<UnsavableCharacter> found;
  qsizetype count = 0;
  for (qsizetype i = from; i < text.size();) {
    const qsizetype length = unsavableLengthAt(text, i);
    // A savable position moves on one unit; its ordinal grows unless it is the low half of a pair
    // or a selector.
    if (length == 0) {
      ordinal += shown(i);
      ++i;
      continue;
    }
    ++ordinal;
    // Past limit, characters are only counted; when no total is wanted, the walk stops at the
    // first one past the limit.
    if (limit < 0 || found.size() < limit) {
      // A pair such as D842 DFB7 is joined back into one code point; a single unit keeps its own
      // value.
      const char32_t c = length == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
      found.append({c, i, length, ordinal});
    } else if (!total) {
      break;
    }
    ++count;
    i += length;
  }
  if (total) *total = count;
  return found;
}

FileStatus FileStatus::unsavableIn(const QString& name, QStringView text, qsizetype first) {
  FileStatus status = fail(FileFailure::Unrepresentable, name);
  qsizetype total = 0;
  status.unsavable = findUnsavableCharacters(text, first, kListedCharacters, &total);
  // amount receives the full total, which can be larger than the number listed.
  status.amount = total;
  // When nothing is found from first, position and character keep their defaults of -1 and 0.
  if (!status.unsavable.isEmpty()) {
    status.position = status.unsavable.first().position;
    status.character = status.unsavable.first().character;
  }
  return status;
}

QString FileStatus::message() const {
  switch (failure) {
  case FileFailure::None:
    return {};
  case FileFailure::InvalidName:
    return detail;
  case FileFailure::Missing:
    return QStringLiteral("ファイル「%1」が見つかりません。").arg(name);
  case FileFailure::NotAFile:
    return QStringLiteral("「%1」はファイルではありません（フォルダなどが同じ名前で置かれています）。").arg(name);
  case FileFailure::ReadOnly:
    return QStringLiteral("ファイル「%1」は読み取り専用のため、書き込めません。").arg(name);
  case FileFailure::ReadFailed:
    return withReason(QStringLiteral("ファイル「%1」を読み込めませんでした。").arg(name), detail);
  case FileFailure::WriteFailed:
    return withReason(QStringLiteral("ファイル「%1」に書き込めませんでした。").arg(name), detail);
  case FileFailure::DeleteFailed:
    return withReason(QStringLiteral("ファイル「%1」を削除できませんでした。").arg(name), detail);
  // position is a zero-based byte offset, so the message adds 1.
  case FileFailure::Damaged:
    return QStringLiteral(
               "ファイル「%1」の一部が壊れていました（%2 バイト目から）。"
               "読み取れなかったバイトは「\uFFFD」の印で表示しています。"
               "その部分は、消さない限り元のバイトのまま保存されます。")
        .arg(name)
        .arg(position + 1);
  case FileFailure::TooLong:
    return QStringLiteral("「%1」の本文が長すぎます（%2 バイト）。1 つの項目に保存できるのは 65,535 バイトまでです。")
        .arg(name, JapaneseNumber(amount));
  case FileFailure::Unrepresentable:
    // Two or more stored characters get the count and the list. One stored character, or a status
    // from fail with none stored, gets the single-character sentence, which falls back to position
    // + 1 when no ordinal is known.
    if (unsavable.size() > 1)
      return QStringLiteral("「%1」に保存できない文字が %2 個あります。別の文字に置き換えてください。\n%3")
          .arg(name, JapaneseNumber(amount), listed(unsavable, amount));
    return QStringLiteral("%1 は保存できない文字です（「%2」の %3 文字目）。別の文字に置き換えてください。")
        .arg(Cp932::describeCharacter(character), name)
        .arg(unsavable.isEmpty() ? position + 1 : unsavable.first().ordinal);
  case FileFailure::TooManyEntries:
    return QStringLiteral("目次ファイル「%1」の項目が多すぎます。読み込めるのは %2 項目までです。")
        .arg(name, JapaneseNumber(amount));
  }
  // Reached only for a value outside the named cases.
  return {};
}
