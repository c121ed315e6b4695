#include "filestatus.h"

#include "cp932.h"

#include <QLocale>

namespace {

QString withReason(const QString& sentence, const QString& detail) {
  return detail.isEmpty() ? sentence : sentence + QStringLiteral("\n（%1）").arg(detail);
}

}  // namespace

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
  case FileFailure::Damaged:
    return QStringLiteral("ファイル「%1」の一部が壊れていました（%2 バイト目から）。"
                          "読み取れなかったバイトは「\uFFFD」の印で表示しています。"
                          "その部分は、消さない限り元のバイトのまま保存されます。")
        .arg(name)
        .arg(position + 1);
  case FileFailure::TooLong:
    return QStringLiteral("「%1」の本文が長すぎます（%2 バイト）。1 つの項目に保存できるのは 65,535 バイトまでです。")
        .arg(name, QLocale(QLocale::Japanese).toString(amount));
  case FileFailure::Unrepresentable:
    return QStringLiteral("%1 は保存できない文字です（「%2」の %3 文字目）。別の文字に置き換えてください。")
        .arg(Cp932::describeCharacter(character), name)
        .arg(position + 1);
  case FileFailure::TooManyEntries:
    return QStringLiteral("目次ファイル「%1」の項目が多すぎます。読み込めるのは %2 項目までです。")
        .arg(name, QLocale(QLocale::Japanese).toString(amount));
  }
  return {};
}
