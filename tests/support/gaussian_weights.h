#pragma once

#include <cmath>
#include <vector>

namespace vorlinex::test {

// The exact Gaussian the blur is measured against: taps for |k| <= ceil(4 sigma), summing to 1.
inline std::vector<double> gaussianWeights(double sigma)
{
    const int reach = int(std::ceil(4 * sigma));
    std::vector<double> weights;
    double sum = 0;
    for (int k = -reach; k <= reach; ++k)
        sum += weights.emplace_back(std::exp(-k * k / (2 * sigma * sigma)));
    for (double &weight : weights)
        weight /= sum;
    return weights;
}

} // namespace vorlinex::test
