#pragma once

#include <chrono>

// Date-times as the TEF records keep them: a count of days since 30 December 1899, the time of
// day as the fraction (12:00 is .5). 0 stands for "no date". Days before that epoch are negative
// and their time of day is still added as a positive fraction's absolute value, as the records'
// original platform does.
namespace tef {

using TDateTime = double;

inline constexpr int kMSecsPerDay = 24 * 60 * 60 * 1000;

// false (and `result` untouched) for a date outside 1..9999 or a day the month does not have.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
// false for hours above 23, minutes or seconds above 59, milliseconds above 999.
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result);

struct DataDecodificada {
    int Ano = 0, Mes = 0, Dia = 0;
};
struct HoraDecodificada {
    int Hora = 0, Minuto = 0, Segundo = 0, Milissegundo = 0;
};
DataDecodificada DecodeDate(TDateTime value);
// The time of day, to the nearest millisecond.
HoraDecodificada DecodeTime(TDateTime value);

// The local wall-clock time now, and its year.
TDateTime Now();
TDateTime FromTimePoint(std::chrono::system_clock::time_point t);
int CurrentYear();

}  // namespace tef
