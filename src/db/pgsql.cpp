/*
 * Rewrites the program's SQL for the server and classifies statements by their first word.
 * numbered turns ? marks into $1, $2 and so on, sortOf and isPlanned read the first word, and
 * insertedKey looks up in the schema the key column an INSERT should return.
 */
#include "db/pgsql.h"

#include "core/schema.h"

#include <QRegularExpression>
#include <QStringList>

namespace db::pg {

QByteArray numbered(const QString& sql, int& count) {
    QString out;
    out.reserve(sql.size() + 16);
    count = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar ch = sql[i];
        // A quoted literal or identifier is copied whole, so a ? inside it stays; an unclosed
        // quote copies through to the end.
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            const qsizetype end = sql.indexOf(ch, i + 1);
            const qsizetype stop = end < 0 ? sql.size() : end + 1;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (ch == QLatin1Char('-') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('-')) {
            // A -- comment is copied up to its line end, and the newline is then copied as an
            // ordinary character.
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? sql.size() : end;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (ch == QLatin1Char('?')) {
            // Example: "a = ? and b = ?" becomes "a = $1 and b = $2" with count 2.
            out += QLatin1Char('$') + QString::number(++count);
        } else {
            out += ch;
        }
    }
    return out.toUtf8();
}

QString firstWord(const QString& sql) {
    // Leading spaces and opening parentheses are skipped, so "(select ...)" gives "select"; with
    // no letters at the start it gives an empty word.
    static const QRegularExpression word(QStringLiteral("^\\s*\\(*\\s*([A-Za-z]+)"));
    return word.match(sql).captured(1).toLower();
}

Sort sortOf(const QString& sql) {
    const QString w = firstWord(sql);
    if (w == QLatin1String("commit") || w == QLatin1String("end"))
        return Sort::Commit;
    static const QStringList reads = {
        QStringLiteral("select"),  QStringLiteral("values"),   QStringLiteral("show"),      QStringLiteral("explain"),
        QStringLiteral("set"),     QStringLiteral("begin"),    QStringLiteral("start"),     QStringLiteral("savepoint"),
        QStringLiteral("release"), QStringLiteral("rollback"), QStringLiteral("deallocate")};
    // Any word not listed, including "with" and an empty word, counts as Write.
    return reads.contains(w) ? Sort::Read : Sort::Write;
}

bool isPlanned(const QString& sql) {
    static const QStringList planned = {QStringLiteral("select"), QStringLiteral("with"),   QStringLiteral("insert"),
                                        QStringLiteral("update"), QStringLiteral("delete"), QStringLiteral("values"),
                                        QStringLiteral("explain")};
    return planned.contains(firstWord(sql));
}

QString insertedKey(const QString& sql) {
    static const QRegularExpression insert(QStringLiteral("^\\s*insert\\s+into\\s+\"?([A-Za-z_]+)\"?"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto m = insert.match(sql);
    // The RETURNING check looks at the whole text, ignoring case.
    if (!m.hasMatch() || sql.contains(QLatin1String("returning"), Qt::CaseInsensitive))
        return {};
    if (const core::schema::Table* t = core::schema::table(m.captured(1))) {
        // The first column of kind Key is returned; an unknown table or one with no key column
        // gives empty.
        for (const core::schema::Column& c : t->columns)
            if (c.kind == core::schema::Kind::Key)
                return QString::fromLatin1(c.name);
    }
    return {};
}

} // namespace db::pg
