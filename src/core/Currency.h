#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// An amount of money with four decimal places, kept exactly as a signed 64-bit count of
// ten-thousandths (10.5 is held as 105000).
class Currency {
  public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Currency() = default;
    static constexpr Currency FromTenThousandths(std::int64_t raw) {
        Currency c;
        c.raw_ = raw;
        return c;
    }

    // Reads a JSON number's text exactly ("10.50", "-3", "1.05e1"). Digits beyond the fourth
    // decimal place are rounded half away from zero. Throws std::invalid_argument for text that
    // is not a number and std::out_of_range for an amount beyond the 64-bit range.
    static Currency Parse(std::string_view text);

    constexpr std::int64_t TenThousandths() const { return raw_; }

    // The shortest decimal text of the amount: 10.5, 10, 0.0001, -2.25.
    std::string ToString() const;

    friend constexpr bool operator==(Currency, Currency) = default;
    friend constexpr auto operator<=>(Currency, Currency) = default;

  private:
    std::int64_t raw_ = 0;
};
