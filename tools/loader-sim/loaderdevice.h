#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// The card loader device's protocol: frames of 0x01, text, 0x02 in, framed
// replies out. Shared by the simulator program and the link's tests.
class LoaderDevice {
  public:
    enum class Fault {
        None,
        NoCard,           // "k" answers "0"; r, s, y stay silent
        Silent,           // nothing answers
        Garbled,          // replies fail the frame test
        WrongLength,      // "r" and "s" answer one character short
        RefuseWrite,      // "y" answers "er"
        ReadBackDiffers,  // "y" answers "ok" but the card keeps another image
        Late,             // every reply comes after 60% of its command's time-out
    };

    struct Reply {
        int delayMs = 0;
        QByteArray bytes;
    };

    struct Card {
        bool present = true;
        QByteArray image;   // 56 bytes
        QByteArray serial;  // 10 hexadecimal digits
    };

    LoaderDevice();

    // Bytes as they arrive on the line; returns the replies to every frame
    // completed by them, in order.
    QList<Reply> receive(const QByteArray& bytes);
    // Drops a partial frame (the host cleared the line).
    void reset() { pending_.clear(); }

    Card& card() { return card_; }
    const Card& card() const { return card_; }
    Fault fault = Fault::None;
    // Called with every complete command frame, 0x01 and 0x02 included.
    std::function<void(const QByteArray& frame)> onFrame;

    // The card kept in a small text file (present, serial, image as hex), so
    // that a card outlives a run. A missing file leaves the card as it is.
    bool loadCard(const QString& path, QString* error);
    bool saveCard(const QString& path, QString* error) const;
    // Ten hexadecimal digits.
    static bool isSerial(const QByteArray& text);

    static QString faultName(Fault f);
    static bool parseFault(const QString& name, Fault* f);
    static QByteArray blankImage();

  private:
    QByteArray answer(const QByteArray& command, int* timeoutMs);

    QByteArray pending_;
    Card card_;
};
