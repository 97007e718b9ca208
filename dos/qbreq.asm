; QBREQ.COM: the board's request to Quillbox on the Linux side, made from a DOS batch
; file in the board's directory.
;
;   QBREQ NOTICE [seconds]   at logon, once the board has written QUILLBOX.DAT
;   QBREQ UPDATE [seconds]   after the call
;
; NOTICE first deletes QUILLBOX.BBS and QUILLBOX.GBS of the last logon, so that the
; board can never show another caller's notice, whatever the Linux side does. Then the
; request flag (QBNOTICE.FLG or QBUPDATE.FLG) is written and QBREQ waits, looking at
; every BIOS tick, until the Linux side has answered: the watcher renames the flag to
; QBNOTICE.RUN (QBUPDATE.RUN) while the program runs and removes that when it has
; ended, so the request is answered once neither name is there. The wait ends after
; the seconds given (20 unless told, 1 to 3600).
;
; Errorlevels: 0 answered, 1 no answer in time, 2 an old notice could not be deleted
; or the flag could not be written, 3 a wrong command line. Each failure is one line.
;
; On timeout NOTICE takes its flag back: a notice written after the caller went on
; would be shown to nobody, and an old flag answered later could only run quillnote
; for a caller who is gone. UPDATE leaves its flag, so that the watcher catches the
; update up when it comes back; the next logon's NOTICE deletes the notices before it
; asks, so a late update never puts anyone's notice in front of a caller.
;
; Under DOSBox, whose drives keep a cache of the host's directories, QBREQ runs
; Z:\RESCAN.COM before it deletes the notices and once it has been answered, so that
; a notice written by Linux (in whatever letter case) is seen and deleted. Where there
; is no such program (a real DOS, dosemu2) that step is passed over.

        cpu     8086
        org     100h

TICKS_PER_10S   equ     182             ; BIOS ticks in ten seconds

start:
        mov     sp, stack_top
        ; Give back the memory past our own, so that RESCAN.COM can be started.
        mov     bx, stack_top + 15      ; offsets count from the PSP (org 100h)
        mov     cl, 4
        shr     bx, cl
        mov     ah, 4Ah
        int     21h

        call    parse_line
        jc      usage

        cmp     byte [kind], 'N'
        jne     .ask
        call    rescan
        mov     dx, name_bbs
        call    delete_old
        mov     dx, msg_delete_bbs
        jc      say_fail
        mov     dx, name_gbs
        call    delete_old
        mov     dx, msg_delete_gbs
        jc      say_fail
.ask:
        call    write_flag
        jc      cannot_write
        call    wait_answer
        jc      timed_out
        call    rescan
        mov     al, 0
        jmp     leave

timed_out:
        cmp     byte [kind], 'N'
        jne     .said
        mov     dx, [flag_name]
        mov     ah, 41h
        int     21h                     ; absent already: answered at the last moment
.said:
        mov     dx, msg_timeout
        mov     al, 1
        jmp     say_leave

cannot_write:
        mov     dx, msg_write_notice
        cmp     byte [kind], 'N'
        je      say_fail
        mov     dx, msg_write_update
say_fail:
        mov     al, 2
        jmp     say_leave

usage:
        mov     dx, msg_usage
        mov     al, 3

; DX: a text ended by '$', AL: the errorlevel.
say_leave:
        push    ax
        call    say
        pop     ax
leave:
        mov     ah, 4Ch
        int     21h

; Writes the '$'-ended text at DX to standard output.
say:
        mov     si, dx
        xor     cx, cx
.len:   cmp     byte [si], '$'
        je      .write
        inc     si
        inc     cx
        jmp     .len
.write: mov     bx, 1
        mov     ah, 40h
        int     21h
        ret

; The command tail: a word (NOTICE or UPDATE, any case) and perhaps a number of
; seconds. Carry set when it is anything else.
parse_line:
        mov     si, 81h
        call    skip_blanks
        mov     di, word_notice
        call    match_word
        jnc     .notice
        mov     si, bx
        mov     di, word_update
        call    match_word
        jc      .bad
        mov     byte [kind], 'U'
        mov     word [flag_name], name_update_flg
        mov     word [run_name], name_update_run
        jmp     .seconds
.notice:
        mov     byte [kind], 'N'
        mov     word [flag_name], name_notice_flg
        mov     word [run_name], name_notice_run
.seconds:
        call    skip_blanks
        cmp     al, 0Dh
        je      .ticks
        xor     cx, cx                  ; the number
.digit: lodsb
        cmp     al, '0'
        jb      .end_number
        cmp     al, '9'
        ja      .bad
        sub     al, '0'
        xor     ah, ah
        xchg    ax, cx
        mov     dx, 10
        mul     dx
        jc      .bad
        or      dx, dx
        jnz     .bad
        add     ax, cx
        jc      .bad
        xchg    ax, cx
        cmp     cx, 3600
        ja      .bad
        jmp     .digit
.end_number:
        dec     si
        or      cx, cx
        jz      .bad
        mov     [seconds], cx
        call    skip_blanks
        cmp     al, 0Dh
        jne     .bad
.ticks:
        mov     ax, [seconds]
        mov     dx, TICKS_PER_10S
        mul     dx
        mov     cx, 10
        div     cx
        inc     ax                      ; a started tick counts as none
        mov     [ticks_left], ax
        clc
        ret
.bad:
        stc
        ret

; Leaves SI at the first character that is no blank or tab; AL holds it, BX = SI.
skip_blanks:
.next:  mov     al, [si]
        cmp     al, ' '
        je      .skip
        cmp     al, 9
        jne     .done
.skip:  inc     si
        jmp     .next
.done:  mov     bx, si
        ret

; Compares the word at SI with the upper-case word at DI (0-ended), in any case; the
; word must end there. Carry clear and SI past it on a match.
match_word:
.next:  mov     ah, [di]
        or      ah, ah
        jz      .end
        mov     al, [si]
        cmp     al, 'a'
        jb      .cmp
        cmp     al, 'z'
        ja      .cmp
        sub     al, 20h
.cmp:   cmp     al, ah
        jne     .no
        inc     si
        inc     di
        jmp     .next
.end:   mov     al, [si]
        cmp     al, ' '
        je      .yes
        cmp     al, 9
        je      .yes
        cmp     al, 0Dh
        je      .yes
.no:    stc
        ret
.yes:   clc
        ret

; Deletes the file named at DX; one that is not there is fine. Carry set when it is
; still there afterwards: some drives answer a refused delete as a file not found
; (a CD-ROM drive of DOSBox), so the answer alone is not trusted.
delete_old:
        push    dx
        mov     ah, 41h
        int     21h
        pop     dx
        call    exists
        cmc
        ret

; Creates (or empties) the flag and writes its one line. Carry set on failure.
write_flag:
        mov     dx, [flag_name]
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      .fail
        mov     bx, ax
        mov     dx, flag_text_notice
        cmp     byte [kind], 'N'
        je      .text
        mov     dx, flag_text_update
.text:  mov     cx, 8
        mov     ah, 40h
        int     21h
        jc      .close_fail
        cmp     ax, cx
        jne     .close_fail
        mov     ah, 3Eh
        int     21h
        jc      .fail
        clc
        ret
.close_fail:
        mov     ah, 3Eh
        int     21h
.fail:  stc
        ret

; Carry clear when the file named at DX can be opened (it is there).
exists:
        mov     ax, 3D00h
        int     21h
        jc      .absent
        mov     bx, ax
        mov     ah, 3Eh
        int     21h
        clc
        ret
.absent:
        stc
        ret

; Waits until neither the flag nor its running name is there (carry clear), or the
; ticks have passed (carry set). The flag is looked at first: the watcher renames it
; to the running name, so one of the two is there at every moment until the answer.
wait_answer:
        call    tick_now
        mov     [last_tick], ax
.look:  mov     dx, [flag_name]
        call    exists
        jnc     .pending
        mov     dx, [run_name]
        call    exists
        jnc     .pending
        clc
        ret
.pending:
        cmp     word [ticks_left], 0
        je      .late
.idle:  mov     ax, 1680h               ; give the time slice back to a multitasker
        int     2Fh
        sti
        hlt                             ; until the next interrupt: at most a tick
        call    tick_now
        mov     dx, ax
        sub     dx, [last_tick]
        jz      .idle
        mov     [last_tick], ax
        cmp     dx, 18                  ; midnight set the count back: one tick
        jbe     .count
        mov     dx, 1
.count: cmp     dx, [ticks_left]
        jae     .last
        sub     [ticks_left], dx
        jmp     .look
.last:  mov     word [ticks_left], 0
        jmp     .look
.late:  stc
        ret

; AX: the low word of the BIOS tick count at 0040:006C.
tick_now:
        push    ds
        xor     ax, ax
        mov     ds, ax
        mov     ax, [046Ch]
        pop     ds
        ret

; Runs Z:\RESCAN.COM when there is one (DOSBox), which empties the cache of the
; current drive; carry and errors are passed over.
rescan:
        mov     dx, rescan_path
        call    exists
        jc      .none
        mov     [exec_tail_seg], cs
        mov     [exec_fcb1_seg], cs
        mov     [exec_fcb2_seg], cs
        ; Its one line ("Drive cache cleared.") goes to NUL, not onto the board's
        ; screen or into the batch file's redirection.
        mov     bx, 1
        mov     ah, 45h
        int     21h
        jc      .none
        mov     [saved_out], ax
        mov     dx, nul_name
        mov     ax, 3D01h
        int     21h
        jc      .restored
        mov     bx, ax
        mov     cx, 1
        mov     ah, 46h
        int     21h
        mov     ah, 3Eh
        int     21h
        mov     dx, rescan_path
        mov     bx, exec_block
        mov     [saved_sp], sp          ; DOS 2 kept no registers over an exec
        mov     ax, 4B00h
        int     21h
        mov     ax, cs
        mov     ds, ax
        mov     es, ax
        cli
        mov     ss, ax
        mov     sp, [cs:saved_sp]
        sti
        mov     bx, [saved_out]
        mov     cx, 1
        mov     ah, 46h
        int     21h
.restored:
        mov     bx, [saved_out]
        mov     ah, 3Eh
        int     21h
.none:  ret

word_notice     db      'NOTICE', 0
word_update     db      'UPDATE', 0
name_bbs        db      'QUILLBOX.BBS', 0
name_gbs        db      'QUILLBOX.GBS', 0
name_notice_flg db      'QBNOTICE.FLG', 0
name_notice_run db      'QBNOTICE.RUN', 0
name_update_flg db      'QBUPDATE.FLG', 0
name_update_run db      'QBUPDATE.RUN', 0
rescan_path     db      'Z:\RESCAN.COM', 0
nul_name        db      'NUL', 0
flag_text_notice db     'notice', 13, 10
flag_text_update db     'update', 13, 10
empty_tail      db      0, 13
blank_fcb       times 16 db 0

msg_usage       db      'QBREQ: usage: QBREQ NOTICE|UPDATE [seconds, 1 to 3600]', 13, 10, '$'
msg_delete_bbs  db      'QBREQ: could not delete QUILLBOX.BBS of the last logon', 13, 10, '$'
msg_delete_gbs  db      'QBREQ: could not delete QUILLBOX.GBS of the last logon', 13, 10, '$'
msg_write_notice db     'QBREQ: could not write QBNOTICE.FLG', 13, 10, '$'
msg_write_update db     'QBREQ: could not write QBUPDATE.FLG', 13, 10, '$'
msg_timeout     db      'QBREQ: no answer from Quillbox in time', 13, 10, '$'

exec_block      dw      0               ; the environment: ours
                dw      empty_tail
exec_tail_seg   dw      0
                dw      blank_fcb
exec_fcb1_seg   dw      0
                dw      blank_fcb
exec_fcb2_seg   dw      0

seconds         dw      20

        section .bss
kind            resb    1
                alignb  2
flag_name       resw    1
run_name        resw    1
ticks_left      resw    1
last_tick       resw    1
saved_sp        resw    1
saved_out       resw    1
                resb    256
stack_top:
