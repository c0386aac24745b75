/*
 * Runs pdftotext -bbox and parses its word elements into Words measured in page millimetres.
 * wordsIn picks the words whose centre lies in a rectangle and puts them in reading order, and
 * joined glues their texts with spaces.
 */
#pragma once

// A PDF's words with their boxes, read back with poppler's pdftotext.

#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtDebug>
#include <algorithm>

struct Word {
    QRectF mm;  // page millimetres
    QString text;
};

inline QString runProgram(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // A timeout or a non-zero exit gives an empty string, so readWords returns no words instead of
    // failing.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        qWarning() << program << args << p.readAllStandardError();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QList<Word> readWords(const QString& pdf, int page = 0) {
    QStringList args{QStringLiteral("-bbox")};
    // Page 0 reads every page; a positive page is both the first and the last.
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    const QString xhtml =
        runProgram(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
    // Expects the four box attributes in exactly this order.
    static const QRegularExpression re(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<Word> words;
    // Points to millimetres (72 points per inch, 25.4 mm per inch): xMin 100 becomes about 35.28
    // mm.
    const double k = 25.4 / 72.0;
    for (auto it = re.globalMatch(xhtml); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(5);
        text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
        // &amp; is replaced last, so a text "&amp;lt;" ends as "&lt;" and not "<".
        text.replace("&apos;", "'").replace("&amp;", "&");
        const double x0 = m.captured(1).toDouble() * k, y0 = m.captured(2).toDouble() * k;
        const double x1 = m.captured(3).toDouble() * k, y1 = m.captured(4).toDouble() * k;
        words.append({QRectF(QPointF(x0, y0), QPointF(x1, y1)), text});
    }
    return words;
}

// Words whose centre lies in r, in reading order.
inline QList<Word> wordsIn(const QList<Word>& words, const QRectF& r) {
    QList<Word> in;
    for (const Word& w : words)
        if (r.contains(w.mm.center())) in.append(w);
    std::stable_sort(in.begin(), in.end(), [](const Word& a, const Word& b) {
        // Tops within 1 mm count as one line, read left to right; otherwise the higher word comes
        // first.
        if (qAbs(a.mm.top() - b.mm.top()) > 1.0) return a.mm.top() < b.mm.top();
        return a.mm.left() < b.mm.left();
    });
    return in;
}

inline QString joined(const QList<Word>& words) {
    QStringList parts;
    for (const Word& w : words) parts << w.text;
    return parts.join(' ');
}
