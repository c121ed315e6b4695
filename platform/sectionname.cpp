#include "sectionname.h"

#include "cp932.h"
#include "filestatus.h"

#include <QFile>
#include <QStringList>

namespace {

constexpr qsizetype kMaxNameUnits = 255;
constexpr qsizetype kMaxNameBytes = 255;

bool isForbidden(char16_t c) {
  if (c < 0x20) return true;
  switch (c) {
  case u'\\':
  case u'/':
  case u':':
  case u'*':
  case u'?':
  case u'"':
  case u'<':
  case u'>':
  case u'|':
    return true;
  default:
    return false;
  }
}

// Windows takes these as devices whatever follows the first dot, and also when
// spaces stand between the device and the dot ("NUL .txt").
QString reservedDevice(QStringView name) {
  QStringView base = name;
  const qsizetype dot = base.indexOf(u'.');
  if (dot >= 0) base = base.left(dot);
  while (base.endsWith(u' ')) base.chop(1);
  const QString upper = base.toString().toUpper();
  static const char16_t* const kFixed[] = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
  for (const char16_t* device : kFixed)
    if (upper == QStringView(device)) return base.toString();
  if (upper.size() == 4 && (upper.startsWith(u"COM") || upper.startsWith(u"LPT"))) {
    const char16_t digit = upper.at(3).unicode();
    // Windows also reserves the superscript digits ¹ ² ³.
    if ((digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3')
      return base.toString();
  }
  return {};
}

// Every character of the name that has no code, each once: a name is short,
// and the user fixes a character wherever it stands. Places in the entry text
// would not be places in the name box, which holds no level marks.
QString unsavableNamed(QStringView entryText) {
  QList<char32_t> distinct;
  qsizetype more = 0;
  for (const UnsavableCharacter& c : findUnsavableCharacters(entryText)) {
    if (distinct.contains(c.character)) continue;
    if (distinct.size() < FileStatus::kListedCharacters)
      distinct.append(c.character);
    else
      ++more;
  }
  QStringList shown;
  for (const char32_t c : distinct) shown << Cp932::describeCharacter(c);
  QString text = shown.join(QStringLiteral("、"));
  if (more > 0) text += QStringLiteral("、ほか %1 文字").arg(more);
  return text;
}

}  // namespace

SectionNameCheck checkSectionName(QStringView entryText, QStringView outlineFileName) {
  SectionNameCheck check;
  auto refuse = [&check](SectionNameCheck::Problem problem, QString offending = {}) {
    check.problem = problem;
    check.offending = std::move(offending);
    return check;
  };

  if (entryText.isEmpty()) return refuse(SectionNameCheck::Empty);

  QString forbidden;
  for (const QChar c : entryText)
    if (isForbidden(c.unicode()) && !forbidden.contains(c)) forbidden.append(c);
  if (!forbidden.isEmpty()) return refuse(SectionNameCheck::ForbiddenCharacter, forbidden);

  if (entryText == u"." || entryText == u"..") return refuse(SectionNameCheck::DotName, entryText.toString());
  if (entryText.endsWith(u'.') || entryText.endsWith(u' ')) return refuse(SectionNameCheck::TrailingDotOrSpace);

  const QString device = reservedDevice(entryText);
  if (!device.isEmpty()) return refuse(SectionNameCheck::ReservedDeviceName, device);

  // The encoder would write such bytes back, but a file name has no bytes of
  // its own: the same name would be different bytes on Windows and Linux.
  if (Cp932::hasDamagedBytes(entryText)) return refuse(SectionNameCheck::DamagedBytes);

  if (!Cp932::encode(entryText).ok()) return refuse(SectionNameCheck::Unrepresentable, unsavableNamed(entryText));

  if (entryText.size() > kMaxNameUnits || QFile::encodeName(entryText.toString()).size() > kMaxNameBytes)
    return refuse(SectionNameCheck::TooLong);

  for (const std::u16string_view reserved : kReservedFileNames)
    if (entryText.compare(QStringView(reserved), Qt::CaseInsensitive) == 0)
      return refuse(SectionNameCheck::ReservedFileName, entryText.toString());
  if (!outlineFileName.isEmpty() && entryText.compare(outlineFileName, Qt::CaseInsensitive) == 0)
    return refuse(SectionNameCheck::ReservedFileName, entryText.toString());

  return check;
}

QString SectionNameCheck::message() const {
  switch (problem) {
  case None:
    return {};
  case Empty:
    return QStringLiteral("項目名が空です。名前を入力してください。");
  case ForbiddenCharacter: {
    QString shown;
    for (const QChar c : offending) {
      if (!shown.isEmpty()) shown += u' ';
      shown += c.unicode() < 0x20 ? QStringLiteral("制御文字") : QString(c);
    }
    return QStringLiteral(
               "項目名に使えない文字が含まれています：%1\n"
               "項目名はファイル名になるため、\\ / : * ? \" < > | と制御文字は使えません。")
        .arg(shown);
  }
  case DotName:
    return QStringLiteral("「%1」は項目名に使えません。").arg(offending);
  case ReservedDeviceName:
    return QStringLiteral(
               "「%1」は Windows が機器の名前として予約しているため、項目名に使えません"
               "（CON、PRN、AUX、NUL、COM1～COM9、LPT1～LPT9 など。拡張子を付けても使えません）。")
        .arg(offending);
  case TrailingDotOrSpace:
    return QStringLiteral("項目名の最後にピリオド（.）や半角スペースは使えません。");
  case TooLong:
    return QStringLiteral("項目名が長すぎます。ファイル名にできるのは 255 バイト（255 文字）までです。");
  case Unrepresentable:
    return QStringLiteral("項目名に保存できない文字が含まれています：%1\n別の文字に置き換えてください。")
        .arg(offending);
  case DamagedBytes:
    return QStringLiteral(
        "この項目名には読み取れないバイトが含まれているため、本文ファイルの名前に使えません。"
        "「目次名の変更」で項目名を付け直してください。");
  case ReservedFileName:
    return QStringLiteral(
               "「%1」は目次ファイル、バックアップファイルまたはロックファイルの名前のため、項目名に使えません。")
        .arg(offending);
  }
  return {};
}
