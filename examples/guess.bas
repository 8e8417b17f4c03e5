10 REM ｶｽﾞｱﾃ ゲーム
20 X=INT(RND(1)*100)+1:T=0
30 PRINT "1から100までの かずを あててね"
40 INPUT "かず";G
50 T=T+1
60 IF G<X THEN PRINT "もっと おおきい":GOTO 40
70 IF G>X THEN PRINT "もっと ちいさい":GOTO 40
80 PRINT "あたり! ";T;"かいめ"
90 END
