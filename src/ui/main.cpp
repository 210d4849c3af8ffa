#include <cstdio>

int main()
{
    std::puts("Velkaro: 画面はまだありません");
    return 0;
}
