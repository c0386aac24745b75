#pragma once

#include <QRandomGenerator>
#include <QtGlobal>

// ORVEXA_FUZZ_ROUNDS=n runs the random-input loops n times longer.
inline int fuzzRounds() {
    return qMax(1, qEnvironmentVariableIntValue("ORVEXA_FUZZ_ROUNDS"));
}

// The generator of a fuzzing loop: the loop's own seed, so that every run
// tries the same inputs, unless ORVEXA_FUZZ_SEED gives another (0: a random
// one). The seed is printed so that a failing run can be repeated.
inline QRandomGenerator fuzzGenerator(quint32 seed) {
    if (qEnvironmentVariableIsSet("ORVEXA_FUZZ_SEED")) {
        seed = quint32(qEnvironmentVariable("ORVEXA_FUZZ_SEED").toUInt());
        if (seed == 0) seed = QRandomGenerator::global()->generate();
    }
    qInfo("ORVEXA_FUZZ_SEED=%u", seed);
    return QRandomGenerator(seed);
}
