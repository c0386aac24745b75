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
        ReadBackDiffers,  // "y" answers "ok" but the card keeps another image; "r"
                          // answers an image that differs from the card's in its
                          // last character
        Late,             // every reply comes after 60% of its command's time-out
        Die,              // the device dies on the frame, unanswered (the simulator
                          // ends at once, its pseudo-terminal with it)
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
    // The fault of every exchange.
    Fault fault = Fault::None;
    // A fault armed for one exchange only: the `nth` exchange from now whose
    // command letter is `command` (p, k, s, r, y; 0: any command). It strikes
    // that exchange's frame and the host's repeats of it: frames of the same
    // command that follow one left without a valid reply, three frames at
    // most. An exchange that got a valid reply ends with its frame. Replaces
    // an armed fault not yet struck.
    void arm(Fault f, char command, int nth = 1);
    void disarm();
    // "NAME at CMD N", "NAME after N" or empty.
    QString armedText() const;
    // True once a Die fault struck: the device hears nothing more.
    bool died() const { return died_; }
    // The host's time-out of a command, by which late replies are timed.
    void setTimeout(char command, int ms);
    int timeout(char command) const;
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
    // "p", "ping", "k", "check", "s", "serial", "r", "read", "y", "write".
    static bool parseCommand(const QString& name, char* command);
    static QByteArray blankImage();

  private:
    QByteArray answer(const QByteArray& command, Fault f, int* timeoutMs);
    // The fault of a frame: the armed one while its exchange lasts, else the
    // device's own. Counts the exchanges.
    Fault faultOf(char command);

    QByteArray pending_;
    Card card_;
    struct Armed {
        Fault fault = Fault::None;
        char command = 0;  // 0: any
        int left = 0;      // exchanges to the one it strikes, that one included; 0: none
    } armed_;
    int nth_ = 1;  // as armed, for armedText
    Fault striking_ = Fault::None;
    bool strikingNow_ = false;
    char lastCommand_ = 0;
    bool lastAnswered_ = true;
    int attempts_ = 0;
    bool died_ = false;
    int timeouts_[5] = {75, 200, 100, 2000, 6000};  // p k s r y
};
