// Infix texts and the polish text each converts to, and texts that are not expressions. The
// converter's own tests and the tests through the module share them.
#pragma once

#include <string>

namespace PolishCases {

// Every word of the polish text is followed by one space, the last one included, and the
// comparison is exact.
struct Case {
    const char* infix;
    const char* polish;
};

// Compared letter for letter with what the converter returns, so the spelling has to stay as it
// is.
inline const std::string kUnvalid = "unvalid expression";

// The pairs fix precedence and grouping: % binds looser than *, so x%y*2 is x % (y*2), and ^
// groups from the left, so 2^3^2 is 64, not 512. A minus after an operand subtracts, even in "x
// -1", but after an operator it belongs to the number. Plain integers stay integers, while a point
// or an exponent gives six decimals.
inline const Case kConverted[] = {
        {"x*2", "x 2 * "},
        {"x^2+y", "x 2 ^ y + "},
        {"(x)", "x "},
        {"x%y*2", "x y 2 * % "},
        {"x*y%3", "x y * 3 % "},
        {"x>128?255:0", "x 128 > 255 0 ? "},
        {"x<1?2:x<3?4:5", "x 1 < 2 x 3 < ? 4 5 ? "},
        {"sin(x*pi/255)", "x pi * 255 / sin "},
        {"abs(x-y)", "x y - abs "},
        {"2.5*x", "2.500000 x * "},
        {"-3+x", "-3 x + "},
        {"x !& y", "x y &! "},
        {"2^3^2", "2 3 ^ 2 ^ "},
        {"x-1", "x 1 - "},
        {"x -1", "x 1 - "},
        {"x*-2", "x -2 * "},
        {"1e3", "1000.000000 "},
        {"3.14159265", "3.141593 "},
        {".5", "0.500000 "},
        {"5.", "5.000000 "},
        {"-1.5e-1", "-0.150000 "},
        {"007", "7 "},
        {"+5", "5 "},
        {"-2147483648", "-2147483648 "},
        {"2147483647", "2147483647 "},
        {"1e12", "1000000000000.000000 "},
        {"1e15", "1000000000000000.000000 "},
        {"-123456789012.5", "-123456789012.500000 "},
        {"1e20", "100000000000000000000.000000 "},
        {"  x \t+\n y  ", "x y + "},
        {"x&y|x", "x y & x | "},
        {"x\xB0y", "x y \xB0 "},
        // The degree sign as UTF-8 is the same operator; the polish text has its single byte.
        {"x\xC2\xB0y", "x y \xB0 "},
        {"x > 50 \xC2\xB0 x > 200", "x 50 > x 200 > \xB0 "},
        {"x==y", "x y == "},
        {"x!=y", "x y != "},
        {"x<=y", "x y <= "},
        {"x>=y", "x y >= "},
        {"x<y", "x y < "},
        {"x+y<x*y&x>0", "x y + x y * < x 0 > & "},
        {"x?y:1+2", "x y 1 2 + ? "},
        {"x?(y?1:2):3", "x y 1 2 ? 3 ? "},
        {"asin(x)+acos(x)+atan(x)+log(x)+exp(x)+tan(x)+cos(x)+sin(x)+abs(x)",
         "x asin x acos + x atan + x log + x exp + x tan + x cos + x sin + x abs + "},
        {"exp (x)", "x exp "},
        {"pi", "pi "},
        {"((((1))))", "1 "},
};

// A sign is accepted only directly before a number, so "-x" and "- 1" are refused. Integers must
// fit 32 signed bits, which makes 2147483648 the first one too large, and 1e400 exceeds a double.
// A conditional between ? and : needs parentheses, as "x?(y?1:2):3" has above.
inline const char* const kRefused[] = {
        "-x", "x +", "x y", "", "   ", "SIN(x)", "xx", "- 1", "< =", "x < = y", "x & ! y", "x ! & y", "p i",
        "si n(x)", "2147483648", "-2147483649", "1e400", "-1e400", "x?y", "x?y:", "(x", "x)", "()", "sin x",
        "sqrt(x)", "x y +", "12ab", "inf", "nan", "1.e", "2e", "1 2", "x2", "pix", "x?y?1:2:3", "x & & y", "x,y",
        "x \xC2 y", "x \xC2 \xB0 y", "x \xB0\xC2 y", "x \xC2\xB0\xB0 y",
};

}  // namespace PolishCases
