#include "receiptdata.h"

MakbuzData& Makbuz() {
    static MakbuzData data;
    return data;
}

void fr_uds_MakbuzGetValue(const QString& VarName, QVariant& Value) {
    const MakbuzData& m = Makbuz();
    struct Field {
        const char* name;
        const QString MakbuzData::*text;
    };
    static const Field kFields[] = {
        {"SITE_ISMI", &MakbuzData::SITE_ISMI},
        {"TAHSIL_EDILEN_PARA", &MakbuzData::TAHSIL_EDILEN_PARA},
        {"KONTOR", &MakbuzData::KONTOR},
        {"UnitePrice", &MakbuzData::UnitePrice},
        {"KWH", &MakbuzData::KWH},
        {"ABONE_ISMI", &MakbuzData::ABONE_ISMI},
        {"APARTMAN", &MakbuzData::APARTMAN},
        {"KAT", &MakbuzData::KAT},
        {"DAIRE", &MakbuzData::DAIRE},
        {"ADRES", &MakbuzData::ADRES},
        {"TEL1", &MakbuzData::TEL1},
        {"TEL2", &MakbuzData::TEL2},
        {"SAYAC_SERINO", &MakbuzData::SAYAC_SERINO},
        {"YUKLENME_TARIHI", &MakbuzData::YUKLENME_TARIHI},
        {"FATURA_NO", &MakbuzData::FATURA_NO},
        {"ODEME", &MakbuzData::Odeme},
    };
    for (const Field& f : kFields) {
        if (VarName.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) {
            Value = m.*f.text;
            return;
        }
    }
    if (VarName.compare(QLatin1String("CARPAN"), Qt::CaseInsensitive) == 0) {
        Value = m.Carpan;
        return;
    }
    Value = QStringLiteral("HATA");
}
