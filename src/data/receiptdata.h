#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

// The receipt record: filled by a load or a refund, read by both receipt
// documents through fr_uds_MakbuzGetValue. Every field is overwritten by the
// next operation.
struct MakbuzData {
    QString SITE_ISMI;
    QString TAHSIL_EDILEN_PARA;  // the payment sentence
    QString KONTOR;
    QString KWH;
    QString UnitePrice;
    QString ABONE_ISMI;
    QString APARTMAN;
    QString KAT;
    QString DAIRE;
    QString ADRES;
    QString TEL1;
    QString TEL2;
    QString SAYAC_SERINO;
    QString YUKLENME_TARIHI;
    QString FATURA_NO;
    QString Odeme;
    qint32 Carpan = 0;
};

// The one record of the run; starts empty.
MakbuzData& Makbuz();

// The receipts' data feed "fr_uds_Makbuz": sets Value to the field asked for by
// VarName (any case), the integer Carpan for "CARPAN", else the text "HATA".
void fr_uds_MakbuzGetValue(const QString& VarName, QVariant& Value);
