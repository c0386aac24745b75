#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <array>

#include "aboneeditors.h"
#include "abonemodel.h"
#include "navigator.h"
#include "texttable.h"

class TDM;

// The duplicate meter number, said in Turkish in every language.
extern const char* const kAboneDuplicateMessage;

// The subscriber registry: a new subscriber's fields above, every subscriber
// in a grid below, edited in place.
class TAboneForm : public QDialog {
    Q_OBJECT
  public:
    explicit TAboneForm(TDM& dm, QWidget* parent = nullptr);

    QLineEdit* Isim;
    QLineEdit* Apartman;
    QLineEdit* Kat;
    QLineEdit* Daire;
    QPlainTextEdit* Adres;
    TPhoneEdit* Tel1;
    TPhoneEdit* Tel2;
    QLineEdit* SayacSeriNo;
    QLineEdit* ceBakiye;             // starts at "0"
    QLineEdit* ceCarpan;             // starts at "1"
    std::array<QLabel*, 10> Labels;  // cxLabel1..cxLabel10, top to bottom
    QPushButton* cxButton1;          // "Tamam": saves
    QPushButton* cxButton2;          // "İptal": closes
    QTableView* cxGrid1;
    TNavigator* cxNavigator1;
    TAboneModel AboneList;
    TTextTable siLangLinked1;

    void cxButton1Click();
    // The grid's delete command: asks, then deletes the current subscriber.
    void DeleteCurrentRow();
    // What the operator at the desk may do with the grid.
    bool mayEdit() const { return mayEdit_; }
    bool mayDelete() const { return mayDelete_; }

  protected:
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    void FormClose();
    void fitRowHeights();
    void fitRowHeight(int row);
    int rowHeight(int lines) const;
    QString text(const char* key, const QStringList& args = {}) const;
    void showRefusedInsert(const QString& sayacNo);
    // Why a typed value of a field (TAboneRecord::Field) is refused, naming
    // the field by its caption.
    QString refusalText(int field, const QString& caption, const QString& typed) const;
    // Says why the value typed into an entry field is refused and puts the
    // focus there, the text kept and selected for correcting.
    void refuseEntry(int field, QLineEdit* entry);
    void refusePaste(const QString& caption, const QString& pasted, int places);
    // An entry field's caption as the window shows it, without its colon.
    QString entryCaption(const QWidget* entry) const;
    QString columnCaption(int field) const;

    TDM& dm_;
    int lineRowHeight_ = 0;
    bool closed_ = false;
    bool mayEdit_ = true;
    bool mayDelete_ = true;
};
